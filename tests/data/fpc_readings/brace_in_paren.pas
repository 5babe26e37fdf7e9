//******
//
// Probe
//
// Copyright (c) 2024 Acme
(* { *) {$DEFINE X}
unit probe;

interface

implementation

initialization
{$IFDEF X}
  writeln('X defined');
{$ELSE}
  writeln('X not defined');
{$ENDIF}
end.
