// montTextSemiBold: 16 pt in family "MontSemiBold" (Inter at weight 600 or more), black unless
// told otherwise.
KitText {
    fontFamily: "MontSemiBold"
    fontSize: 16
}
