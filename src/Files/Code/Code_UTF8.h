// UTF-8 of 16-bit code points, one to three bytes a character, as the text builtins use it.
#pragma once

int UTF8_GetChar(const char **p);           // decodes one character and advances *p past it
void UTF8_PutChar(char **p, int codePoint); // encodes one character and advances *p past it
int UTF8_Length(const char *s);             // characters before the terminator; 0 for null
int UTF8_CompareN(const char *a, const char *b,
                  int n); // 0 once n characters matched, else the first difference
