﻿//
//
// Twice
//
// Copyright (c) 2020 Mark Co
// 01/01/2024 entry
unit Twice;
end.
