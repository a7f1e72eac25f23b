/*
 * ut_charset.cpp - UTCharSetFromFileID, our stand-in for the host utility
 * library's character-set table.
 *
 * The filter asks it, at every open, which character set a file type is in;
 * the answer decides whether the stream is double-byte, UTF-16 or EBCDIC and
 * is reported to the host, which converts the characters from it.
 *
 *   types                                          character set
 *   ASCII 7 bit, ASCII 8 bit                       IBM PC code page 437
 *   ANSI 7 bit, ANSI 8 bit, Text Mail, 1999        windows-1252
 *   Mac 7 bit, Mac 8 bit                           Mac Roman
 *   7-Bit Text                                     US-ASCII
 *   Unicode, UTF-8 encoded Unicode                 Unicode
 *   Latin2                                         ISO-8859-2
 *   Central European                               windows-1250
 *   Cyrillic (Ansi 1251) / (KOI8-R)                windows-1251 / KOI8-R
 *   Hebrew (7-bit) / Hebrew / Arabic               SI 960 / windows-1255 / -1256
 *   ShiftJIS, Japanese EUC                         code page 932
 *   Japanese JIS                                   ISO-2022-JP (not double-byte:
 *                                                  its bytes reach the host as
 *                                                  they are)
 *   Chinese GB / Korean Hangul / Chinese Big 5     code page 936 / 949 / 950
 *   EBCDIC Text, U.S. English/Portuguese           EBCDIC 37
 *   the other national EBCDIC types                the code page in their name
 */
#include <cstdint>

#include "vs_text/vs_text_api.h"

namespace {

struct TypeCharSet {
    uint16_t fileId;
    uint32_t charSet;
};

constexpr TypeCharSet kTable[] = {
    {VW_TYPE_ASCII_7BIT, VW_CS_IBM437},        {VW_TYPE_ASCII_8BIT, VW_CS_IBM437},
    {VW_TYPE_ANSI_7BIT, VW_CS_WIN1252},        {VW_TYPE_ANSI_8BIT, VW_CS_WIN1252},
    {VW_TYPE_TEXT_MAIL, VW_CS_WIN1252},        {VW_TYPE_GENERIC_TEXT, VW_CS_WIN1252},
    {VW_TYPE_MAC_7BIT, VW_CS_MAC_ROMAN},       {VW_TYPE_MAC_8BIT, VW_CS_MAC_ROMAN},
    {VW_TYPE_7BIT_TEXT, VW_CS_US_ASCII},       {VW_TYPE_UNICODE, VW_CS_UNICODE},
    {VW_TYPE_UTF8, VW_CS_UNICODE},             {VW_TYPE_LATIN2, VW_CS_ISO8859_2},
    {VW_TYPE_CENTRAL_EUROPEAN, VW_CS_WIN1250}, {VW_TYPE_CYRILLIC_1251, VW_CS_WIN1251},
    {VW_TYPE_CYRILLIC_KOI8R, VW_CS_KOI8R},     {VW_TYPE_HEBREW_7BIT, VW_CS_SI960},
    {VW_TYPE_HEBREW, VW_CS_WIN1255},           {VW_TYPE_ARABIC, VW_CS_WIN1256},
    {VW_TYPE_SHIFT_JIS, VW_CS_SJIS},           {VW_TYPE_JAPANESE_EUC, VW_CS_SJIS},
    {VW_TYPE_JAPANESE_JIS, VW_CS_ISO2022JP},   {VW_TYPE_CHINESE_GB, VW_CS_GBK},
    {VW_TYPE_KOREAN_HANGUL, VW_CS_KOREAN},     {VW_TYPE_CHINESE_BIG5, VW_CS_BIG5},
    {VW_TYPE_EBCDIC_TEXT, VW_CS_EBCDIC37},     {VW_TYPE_EBCDIC_37, VW_CS_EBCDIC37},
    {VW_TYPE_EBCDIC_273, VW_CS_EBCDIC273},     {VW_TYPE_EBCDIC_277, VW_CS_EBCDIC277},
    {VW_TYPE_EBCDIC_278, VW_CS_EBCDIC278},     {VW_TYPE_EBCDIC_280, VW_CS_EBCDIC280},
    {VW_TYPE_EBCDIC_284, VW_CS_EBCDIC284},     {VW_TYPE_EBCDIC_285, VW_CS_EBCDIC285},
    {VW_TYPE_EBCDIC_297, VW_CS_EBCDIC297},     {VW_TYPE_EBCDIC_500, VW_CS_EBCDIC500},
    {VW_TYPE_EBCDIC_870, VW_CS_EBCDIC870},     {VW_TYPE_EBCDIC_871, VW_CS_EBCDIC871},
    {VW_TYPE_EBCDIC_1026, VW_CS_EBCDIC1026},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) uint32_t UTCharSetFromFileID(int32_t fileId) {
    for (const auto &entry : kTable)
        if (entry.fileId == static_cast<uint16_t>(fileId)) return entry.charSet;
    return VW_CS_UNKNOWN;
}
