{
  See the section LICENSE below for the copyright.
// 
// TODO:
// Copyright (c) { 
  - parse NAME=VALUE pairs
// 16/12/2026 x
}
unit probe;

interface

implementation

initialization
  writeln('probe');
end.
