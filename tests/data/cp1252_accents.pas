//******************************************************************************
//
// Café Ünïcode
//
// Copyright (c) 2024 Société Générale
//
// 03/01/2025 Ajouté l’entrée « déjà vu » pour 5 €
// 02/01/2025 unassigned , control , tab	end, 
//******************************************************************************
unit Café;

interface

implementation

end.
