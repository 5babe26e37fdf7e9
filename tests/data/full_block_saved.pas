//******************************************************************************
//
// Quillmark Demo
//
// Copyright (c) 2019-2024 Acme Ltd
//
// 12/01/2024 Second entry
// 11/15/2024 { braced entry }
//******************************************************************************
unit Demo;

interface
{ body brace }
implementation
end.
