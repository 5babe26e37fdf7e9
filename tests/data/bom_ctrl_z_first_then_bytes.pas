unit hidden;
end.
