#!/usr/bin/env python3
"""Writes the settings-file seeds of the fuzzer and its test: the file as the editor writes it
(CR LF), one edited by hand (LF, CR, comments, blanks, an unterminated last line) and one at the
limits (255-byte names and values, the int16 extremes, empty values)."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def write(name, text):
    with open(os.path.join(here, name), "wb") as f:
        f.write(text.encode("latin-1"))


write("written.txt",
      "[Default Location SMF]\r\n"
      "Path = /home/user/songs\r\n"
      "\r\n"
      "[Default Location Song]\r\n"
      "Path = /media/card/QX410TR\r\n"
      "\r\n"
      "[General Settings]\r\n"
      "Preference Version = 1\r\n"
      "\r\n")

write("hand-edited.txt",
      "; comment before any section\n"
      "  [General Settings]\n"
      "Preference Version=2 , 7,\n"
      "\tName = song.mid\r"
      "[Default Location SMF]\r\n"
      "Name = song.mid, other, third\n"
      "ParID = 12345\n"
      "VRefNum = -100, 3\n"
      "[Window]\n"
      "Bounds = 0, 1, 2, 3, 4, 5, 6, 7\n"
      "[Obsolete]\n"
      "Old = 1")

long = "x" * 255
write("extremes.txt",
      "[" + long + "]\r\n"
      + long + " = " + long + ", " + long + "\r\n"
      "[General Settings]\r\n"
      "Preference Version = 9223372036854775807\r\n"
      "ParID = -32768, 32767, 32768, -32769, , abc\r\n"
      "VRefNum = \r\n"
      "Name =\r\n"
      "Path = /a, b, c\r\n"
      "[]\r\n"
      "=\r\n"
      "[General Settings]\r\n"
      "Preference Version = -1\r\n")
