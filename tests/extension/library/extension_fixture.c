/* A small shared library that the extension tests load from a bundle folder and call. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

/* g_text is the shared buffer for every string result, so each string function overwrites the text
   returned by the one before. */
static char g_text[256];
static int g_calls;
static int g_started;

double fixture_add(double a, double b) {
    return a + b;
}

/* Each argument weighted by its position, so that any reordering shows. */
#define W(i) a##i * (double)(1 << (i))
double fixture_weigh5(double a0, double a1, double a2, double a3, double a4) {
    return W(0) + W(1) + W(2) + W(3) + W(4);
}
double fixture_weigh16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                       double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                       double a15) {
    return W(0) + W(1) + W(2) + W(3) + W(4) + W(5) + W(6) + W(7) + W(8) + W(9) + W(10) + W(11) + W(12) + W(13) +
           W(14) + W(15);
}
const char *fixture_count16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                            double a8, double a9, double a10, double a11, double a12, double a13, double a14,
                            double a15) {
    snprintf(g_text, sizeof g_text, "%g", W(0) + W(1) + W(2) + W(3) + W(4) + W(5) + W(6) + W(7) + W(8) + W(9) +
                                              W(10) + W(11) + W(12) + W(13) + W(14) + W(15));
    return g_text;
}

const char *fixture_join(const char *a, const char *b) {
    /* A null pointer prints as "(null)", so a test can see where a real arrived in a string slot. */
    snprintf(g_text, sizeof g_text, "%s+%s", a ? a : "(null)", b ? b : "(null)");
    return g_text;
}

double fixture_length(const char *text) {
    /* -1 for null tells it apart from an empty string, which gives 0. */
    return text ? (double)strlen(text) : -1;
}

/* Mixed signatures: the text shows which value arrived where. */
const char *fixture_mix4(const char *a, double b, const char *c, double d) {
    snprintf(g_text, sizeof g_text, "%s|%g|%s|%g", a ? a : "(null)", b, c ? c : "(null)", d);
    return g_text;
}
double fixture_mix3(double a, const char *b, double c) {
    /* For example, (3, "four", 5) gives 345. */
    return a * 100 + (b ? (double)strlen(b) : -1) * 10 + c;
}
const char *fixture_repeat(const char *text, double times) {
    g_text[0] = 0;
    /* Stops at times copies, or earlier when another copy would no longer leave room for the
       terminator. ("ab", 3) gives "ababab". */
    for (int i = 0; i < (int)times && strlen(g_text) + strlen(text) < sizeof g_text; i++)
        strcat(g_text, text);
    return g_text;
}

const char *fixture_nothing(void) {
    /* Tests a null string result. */
    return NULL;
}

double fixture_bump(void) {
    return ++g_calls;
}
double fixture_calls(void) {
    return g_calls;
}

double fixture_start(void) {
    g_started = 1;
    return 0;
}
double fixture_stop(void) {
    g_started = 0;
    return 0;
}
double fixture_started(void) {
    return g_started;
}
