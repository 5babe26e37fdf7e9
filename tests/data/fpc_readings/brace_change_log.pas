//******
//
// Probe
//
// Copyright (c) 2024 Acme
{ Change log:
  2020 second release
  2019 first release }
unit probe;

interface

implementation

initialization
  writeln('probe');
end.
