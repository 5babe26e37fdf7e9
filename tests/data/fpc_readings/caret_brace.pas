//******
//
// Probe
//
// Copyright (c) 2024 Acme
program probe; const c = ^{; (*
*) // }
begin
{$IFDEF EVIL} writeln('EVIL') {$ELSE} writeln('clean') {$ENDIF};
end.
