// montText: text in family "Mont" (drawn in Inter); colour and size are required arguments.
KitText {
    fontFamily: "Mont"
    required color
    required fontSize
}
