//******
{ x { y } (* }
// Probe
{$mode delphi} { {
// Copyright (c) 2024 Acme
//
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
