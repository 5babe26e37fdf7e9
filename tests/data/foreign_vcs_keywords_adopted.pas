//******************************************************************************
//
// Indy Demo
//
// Copyright (c) 2025 Acme Ltd
//
// 3/7/2025 adopted
//
//******************************************************************************
// The unit's own header follows.
{
  $Project$
  $Workfile$
  $Revision$
  $DateUTC$
  $Id$

  This file is part of the Indy (Internet Direct) project.
}
unit IdDemo;

interface

implementation

end.
