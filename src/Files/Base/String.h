// String joining, trimming and conversion shared by the runtime.
#pragma once

// Blocks handed in and out are MemoryManager blocks owned by the caller.

// Joins the non-null, non-empty strings into the target block, grown or made as needed; any of
// them may point into the target itself. When all are skipped: null, and the target is untouched.
char *String_Concat(char *target, const char *s1, const char *s2 = nullptr, const char *s3 = nullptr,
                    const char *s4 = nullptr, const char *s5 = nullptr, const char *s6 = nullptr,
                    const char *s7 = nullptr, const char *s8 = nullptr, const char *s9 = nullptr,
                    const char *s10 = nullptr);

// The slot receives the text without leading and trailing bytes below 33 (an empty string when
// nothing is left); a null text frees the slot and sets it to null.
void String_Trim(char **slot, const char *text);

// In place: '#' becomes CR and "\#" becomes '#'. Returns the number of characters written.
int String_ConvertHashToNewline(char *text);

char16_t *String_ToWide(const char *text); // one unit per byte; null for null
char *String_Narrow(const char16_t *text); // the low byte of each unit; null for null
