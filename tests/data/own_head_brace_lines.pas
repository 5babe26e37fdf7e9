//******************************************************************************
//
// Own Project
//
// Copyright (c) 2020-2024 Acme Ltd
//
// 05/06/2024 second
{ This file is free software; see COPYING. }
{ $Id: own.pas 42 2024-05-06 $ }
//******************************************************************************

unit OwnDemo;

interface

implementation

end.
