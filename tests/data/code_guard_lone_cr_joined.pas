unit A;
interface
var x: Integer; // county: Integer;

implementation
end.
