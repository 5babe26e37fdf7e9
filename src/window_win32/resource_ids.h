#pragma once

// Resources of Quillmark.exe, shared by the resource script and the window.
#define IDI_QUILLMARK 1
#define IDR_ACCELERATORS 2

#define IDC_OPEN 101
#define IDC_SAVE 102
#define IDC_EXIT 103
#define IDC_ABOUT 104
#define IDC_ADD_COMMENT 105
#define IDC_MANUAL 106
#define IDC_FOCUS_PROJECT 110
#define IDC_FOCUS_YEAR 111
#define IDC_FOCUS_COMPANY 112
#define IDC_FOCUS_COMMENT 113
#define IDC_FOCUS_DATE 114
#define IDC_RECENT_FIRST 200

// The About box's controls.
#define IDC_ABOUT_PANEL 401
#define IDC_ABOUT_ICON 402
#define IDC_ABOUT_PRODUCT 403
#define IDC_ABOUT_VERSION 404
#define IDC_ABOUT_COPYRIGHT 405
#define IDC_ABOUT_COMMENTS 406
#define IDC_ABOUT_EMAIL 407
