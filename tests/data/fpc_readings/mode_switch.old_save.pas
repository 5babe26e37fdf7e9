//******
{ x { y } (* }
// Probe
{$mode delphi} { {
// Copyright (c) 2024 Acme
//
// 16/12/2026 x } {$define EVIL} {
} // *) }
unit probe;

interface

implementation

initialization
{$IFDEF EVIL}
  writeln('EVIL');
{$ELSE}
  writeln('clean');
{$ENDIF}
end.
