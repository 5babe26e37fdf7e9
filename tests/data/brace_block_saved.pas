// ****************************** 
// 
// Braced Project 
// 
// Copyright (c) 2022 Brace Corp 
{
  12/02/2024 spread entry
}
{$mode objfpc}{$H+}
unit Braced;
{ body } x := '{';
end.
