unit A;
interface
var x: Integer; // county: Integer;

implementation
end.
