#!/usr/bin/env python3
"""Writes the "Pref.$$$" seeds of the fuzzer and its test: the file as the editor writes it,
one with values outside their ranges and a long song path, and one edited by hand (CR LF,
blanks, records run together, no end mark)."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def write(name, text):
    with open(os.path.join(here, name), "wb") as f:
        f.write(text.encode("latin-1"))


write("written.$$$",
      "<volume>100</volume>\n<arrangeItemCellWidth>16</arrangeItemCellWidth>\n"
      "<songPath>/media/card/QX410TR/SONG01/</songPath>\n--\n")
write("extremes.$$$",
      "<volume>-9223372036854775808</volume>\n<arrangeItemCellWidth>99999999999999999999</arrangeItemCellWidth>\n"
      "<songPath>/" + "d/" * 200 + "</songPath>\n--\n")
write("hand-edited.$$$",
      "  <volume> 90</volume>\r\n<arrangeItemCellWidth>0x20</arrangeItemCellWidth><songPath></songPath>\r\n")
