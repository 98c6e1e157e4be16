/*
 * Defines the separator constants as ByteViews over literals. Each ByteView points at static
 * storage, so it stays valid for the whole program.
 */
#pragma once

#include "text/ByteSet.h"

// The separators that lay fields into packets and data. The two binary ones happen to be small
// PNG pictures; the text ones are GBK.
namespace qp::separators {
namespace detail {
// Every byte is its own literal, so no escape can take in the hex digit that follows it; adjacent
// literals join into one array.
inline constexpr char packet[] =
    "\x89" "\x50" "\x4E" "\x47" "\x0D" "\x0A" "\x1A" "\x0A" "\x00" "\x00" "\x00" "\x0D" "\x49" "\x48" "\x44" "\x52"
    "\x00" "\x00" "\x00" "\x0D" "\x00" "\x00" "\x00" "\x0D" "\x08" "\x02" "\x00" "\x00" "\x00" "\xFD" "\x89" "\x73"
    "\x2B" "\x00" "\x00" "\x00" "\xAD" "\x49" "\x44" "\x41" "\x54" "\x28" "\x15" "\x65" "\x90" "\x81" "\x11" "\xC3"
    "\x30" "\x08" "\x03" "\xC1" "\xED" "\x18" "\x9D" "\xA3" "\xFB" "\x4F" "\x16" "\xFA" "\x12" "\xAE" "\xED" "\x5C"
    "\xB8" "\x0B" "\x96" "\x40" "\x16" "\x38" "\xF9" "\xFA" "\x7C" "\x23" "\x2A" "\xAA" "\xEA" "\xBA" "\x12" "\x20"
    "\x24" "\xC2" "\x29" "\xE6" "\x16" "\xF8" "\x1D" "\x29" "\x7C" "\x06" "\x85" "\x88" "\x74" "\x8D" "\x94" "\x12"
    "\x44" "\x8C" "\xEA" "\x53" "\x78" "\x87" "\x5B" "\x9B" "\x82" "\x06" "\x1F" "\xD2" "\x76" "\x74" "\x7E" "\x6A"
    "\x70" "\x2A" "\xFC" "\x3A" "\xF0" "\x1F" "\x91" "\x5B" "\x04" "\x82" "\x29" "\x5B" "\x41" "\x2F" "\x4A" "\xCC"
    "\x65" "\x1D" "\xFF" "\x7B" "\x82" "\x9B" "\x6A" "\x2E" "\xC1" "\x9D" "\x36" "\x76" "\xEE" "\xF6" "\x61" "\xCE"
    "\x7E" "\xF3" "\x3D" "\x16" "\x2F" "\x69" "\xA5" "\xA6" "\x35" "\xB5" "\x0F" "\x3B" "\x2D" "\x8A" "\x8B" "\x7F"
    "\xE0" "\x31" "\xCD" "\x1A" "\x8F" "\xC3" "\xCF" "\xA7" "\x45" "\x82" "\x92" "\x36" "\x71" "\x47" "\x25" "\x22"
    "\xFB" "\xFF" "\xB9" "\x39" "\xC7" "\xF8" "\x95" "\xB7" "\xDD" "\x24" "\x1C" "\xAC" "\x82" "\x9C" "\x50" "\xA6"
    "\xB0" "\x96" "\x82" "\xB9" "\xD0" "\xEE" "\x7E" "\xEF" "\x14" "\x49" "\xAA" "\xBB" "\x47" "\xE8" "\x97" "\xC9"
    "\x25" "\x7E" "\x16" "\x7E" "\x35" "\x8B" "\x8B" "\x0E" "\x0F" "\x20" "\x00" "\x00" "\x00" "\x00" "\x49" "\x45"
    "\x4E" "\x44" "\xAE" "\x42" "\x60" "\x82";
inline constexpr char imageField[] =
    "\x89" "\x50" "\x4E" "\x47" "\x0D" "\x0A" "\x1A" "\x0A" "\x00" "\x00" "\x00" "\x0D" "\x49" "\x48" "\x44" "\x52"
    "\x00" "\x00" "\x00" "\x04" "\x00" "\x00" "\x00" "\x06" "\x08" "\x02" "\x00" "\x00" "\x00" "\x6B" "\x5B" "\xA8"
    "\x22" "\x00" "\x00" "\x00" "\x35" "\x49" "\x44" "\x41" "\x54" "\x08" "\x1D" "\x25" "\x8B" "\x41" "\x12" "\x00"
    "\x20" "\x08" "\x02" "\xC1" "\xF1" "\xDA" "\x57" "\xEA" "\xFF" "\xAF" "\xA3" "\x2D" "\x3D" "\xC0" "\xA2" "\xE8"
    "\x75" "\x76" "\x12" "\x49" "\x68" "\x61" "\x43" "\xB6" "\x1B" "\xC2" "\xFE" "\x46" "\x35" "\x1D" "\x32" "\xC3"
    "\xE5" "\x3D" "\x40" "\x68" "\xCB" "\x91" "\xE5" "\x22" "\xEB" "\x02" "\x00" "\xBB" "\x0E" "\x84" "\xEE" "\xB7"
    "\x9F" "\x1E" "\x00" "\x00" "\x00" "\x00" "\x49" "\x45" "\x4E" "\x44" "\xAE" "\x42" "\x60" "\x82";
} // namespace detail

// Between header, data and trailer of every packet (230 bytes).
inline constexpr ByteView PACKET_SEPARATOR{detail::packet, sizeof detail::packet - 1};
// Between the fields of the registration and login requests (110 bytes).
inline constexpr ByteView IMAGE_FIELD_SEPARATOR{detail::imageField, sizeof detail::imageField - 1};

// These literals contain no NUL, so the const char* constructor finds their full length.
inline constexpr ByteView FIELD_SEPARATOR = "|&|";                        // most FieldList requests and replies
inline constexpr ByteView BAR_SEPARATOR = "|";                            // trailer, version info, short lists
inline constexpr ByteView OUTER_SEPARATOR = "/\xCD\xE2\xB7\xD6\xB8\xEE/";      // "/外分割/" between records
inline constexpr ByteView INNER_SEPARATOR = "|\xC4\xDA\xB7\xD6\xB8\xEE|";      // "|内分割|" inside a record
inline constexpr ByteView PAREN_SEPARATOR = "|\xA3\xA9|";                  // "|）|"
inline constexpr ByteView YUAN_SEPARATOR = "|\xA3\xA4|";                   // "|￥|"
inline constexpr ByteView STAR_SEPARATOR = "|*|";                         // "|*|"
// The literal is split because '2' is a hex digit, and "\xFB2" would otherwise read as a single
// out-of-range escape.
inline constexpr ByteView AREA_SEPARATOR = "/\xB7\xD6\xB8\xF4\xB7\xFB" "2/";      // "/分隔符2/" between areas
// Split for the same reason: '1' would otherwise join the preceding \xFB escape.
inline constexpr ByteView AREA_PART_SEPARATOR = "|\xB7\xD6\xB8\xF4\xB7\xFB" "1|"; // "|分隔符1|" inside an area

} // namespace qp::separators
