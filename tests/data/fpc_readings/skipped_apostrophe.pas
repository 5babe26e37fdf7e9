//******
{$IFDEF NEVER} it's
// Probe
{ ' (*
// Copyright (c) 2024 Acme
//
} *) {$ENDIF}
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
