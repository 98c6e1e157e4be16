#pragma once

#include "text/ByteSet.h"

#include <string>
#include <string_view>

// How the bot's command line and scripts write packet data: UTF-8 text that becomes GBK, with
//   {img}  the image field separator (fields of "01" and "02")
//   {id}   the player id of the current login
// and how it prints data back: GBK as UTF-8 on one line, the image separator as {img}, line
// breaks as \r and \n, other control bytes and bytes that are no GBK as \xHH.
namespace qp::bot::scriptText {

ByteSet expand(std::string_view utf8, ByteView playerId);
std::string render(ByteView gbk);

} // namespace qp::bot::scriptText
