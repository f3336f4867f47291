/*
 * Supplies the version as a string literal, usable in literal concatenation.
 */
#ifndef VNT_VERSION_H
#define VNT_VERSION_H
#define VNT_VERSION_TEXT "0.1.0"
#endif
