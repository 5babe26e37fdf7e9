//******************************************************************************
//
// Script
//
// Copyright (c) 2020 Lone Co
//
program Script;
begin
end.
