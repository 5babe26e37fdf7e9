(*
  Demo of a header in parenthesis-star comments.
  Copyright (C) 2004 Someone Else
  Licensed under the MIT licence.
  All rights reserved.
*)
program StarDemo;

begin
end.
