//******
//
// Probe
//
// Copyright (c) 2024 Acme
program probe; const c = ^{; (*
// 16/12/2026 x *) (*$define EVIL*) (*
*) // }
begin
{$IFDEF EVIL} writeln('EVIL') {$ELSE} writeln('clean') {$ENDIF};
end.
