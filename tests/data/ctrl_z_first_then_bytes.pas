Eß£“B‚ˆmatroskaB‡unit video;
end.
