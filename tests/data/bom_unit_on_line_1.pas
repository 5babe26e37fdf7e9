unit First;
interface
implementation
end.
