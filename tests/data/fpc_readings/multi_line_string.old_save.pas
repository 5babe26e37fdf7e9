//******
//
// Probe
//
// Copyright (c) 2024 Acme
// 01/02/2024 First
unit probe;

interface

const
  Greeting = '''
    Hello
    ''';

implementation

end.
