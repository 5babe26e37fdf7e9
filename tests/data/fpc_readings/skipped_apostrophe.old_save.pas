//******
{$IFDEF NEVER} it's
// Probe
{ ' (*
// Copyright (c) 2024 Acme
//
// 16/12/2026 x } {$ENDIF} {$define EVIL} {$IFDEF NEVER} {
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
