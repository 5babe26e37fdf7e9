{
  See the section LICENSE below for the copyright.
}
// TODO:
{
  - parse NAME=VALUE pairs
}
unit probe;

interface

implementation

initialization
  writeln('probe');
end.
