﻿//
//
// Twice
//
// Copyright (c) 2020 M?ark Co// Copyright (c) nt�y
unit Twice;
end.
