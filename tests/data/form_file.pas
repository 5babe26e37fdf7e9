object Form1: TForm1
  Left = 192
  Top = 107
  Caption = 'Form1'
  object Button1: TButton
    Caption = 'Unit test'
  end
end
