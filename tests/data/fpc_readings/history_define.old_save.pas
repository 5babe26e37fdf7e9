//******
//
// Probe
//
// Copyright (c) 2024 Acme
// History // see notes 
{$DEFINE LEGACY} // }
unit probe;

interface

implementation

initialization
{$IFDEF LEGACY}
  writeln('legacy');
{$ELSE}
  writeln('new');
{$ENDIF}
end.
