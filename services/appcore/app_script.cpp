#include "services/appcore/app_script.h"

#include <optional>

#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "platform/whole_file.h"
#include "services/appcore/scramble.h"
#include "text/base64.h"

namespace tav::appcore {

namespace {

// Decodes the Base64 text of a script back into script text. The decoded
// bytes are read as UTF-8 by _utf8_decode, which trusts its input: a
// lead byte below 192 other than ASCII takes three units, as does any
// lead byte from 224 up.
constexpr std::string_view DECODER_SCRIPT =
    "var WinBase64={"
    "_keyStr:\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\","
    "decode:function(input,unicode){"
    "var output=\"\";var chr1,chr2,chr3,enc1,enc2,enc3,enc4;var i=0;"
    "if(unicode===undefined)unicode=true;"
    "input=String(input).replace(/[^A-Za-z0-9\\+\\/\\=]/g,\"\");"
    "while(i<input.length){"
    "enc1=this._keyStr.indexOf(input.charAt(i++));"
    "enc2=this._keyStr.indexOf(input.charAt(i++));"
    "enc3=this._keyStr.indexOf(input.charAt(i++));"
    "enc4=this._keyStr.indexOf(input.charAt(i++));"
    "chr1=(enc1<<2)|(enc2>>4);"
    "chr2=((enc2&15)<<4)|(enc3>>2);"
    "chr3=((enc3&3)<<6)|enc4;"
    "output=output+String.fromCharCode(chr1);"
    "if(enc3!=64){output=output+String.fromCharCode(chr2);}"
    "if(enc4!=64){output=output+String.fromCharCode(chr3);}"
    "}"
    "if(unicode){output=this._utf8_decode(output);}"
    "return output;"
    "},"
    "_utf8_decode:function(utftext){"
    "var string=\"\";var i=0;var c,c2,c3;"
    "while(i<utftext.length){"
    "c=utftext.charCodeAt(i);"
    "if(c<128){string+=String.fromCharCode(c);i++;}"
    "else if((c>191)&&(c<224)){c2=utftext.charCodeAt(i+1);"
    "string+=String.fromCharCode(((c&31)<<6)|(c2&63));i+=2;}"
    "else{c2=utftext.charCodeAt(i+1);c3=utftext.charCodeAt(i+2);"
    "string+=String.fromCharCode(((c&15)<<12)|((c2&63)<<6)|(c3&63));i+=3;}"
    "}"
    "return string;"
    "}"
    "}";

std::u16string widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
  return out;
}

std::optional<std::u16string> absolute(std::u16string_view relative) {
  return platform::absolutePathFromCurrent(relative);
}

}  // namespace

std::string buildStartScript(std::string_view base64Text) {
  std::string out;
  out.reserve(DECODER_SCRIPT.size() + base64Text.size() + 64);
  out.append(DECODER_SCRIPT);
  out.append("; eval(WinBase64.decode('");
  out.append(base64Text);
  out.append("')); Application.run('win');");
  return out;
}

HResult encodeAppJsFile(std::u16string_view callbackId, std::u16string_view) {
  std::optional<std::u16string> input = absolute(APP_SCRIPT_PATH);
  std::optional<std::u16string> output = absolute(ENCODED_OUTPUT_PATH);
  std::optional<std::string> plain;
  if (input) plain = platform::readWholeFile(*input);
  std::optional<std::string> scrambled;
  if (plain) scrambled = scramble(*plain);
  // The output is made (or emptied) even when there is nothing to write.
  if (output) platform::writeWholeFile(*output, scrambled ? *scrambled : std::string());
  sendSuccess(callbackId, false, u"1");
  return HR_S_OK;
}

HResult getAppJs(std::u16string_view callbackId, std::u16string_view) {
  std::optional<std::u16string> path = absolute(SHIPPED_SCRIPT_PATH);
  std::optional<std::string> content;
  if (path) content = platform::readWholeFile(*path);
  std::optional<std::string> plain;
  if (content) plain = unscramble(*content);
  std::optional<std::string> text;
  // The analyzer takes optional's operator-> for a reallocation (LLVM bug 45786).
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.InnerPointer)
  if (plain) text = base64Encode(plain->data(), plain->size());
  if (!text) {
    sendError(callbackId, CALLBACK_IO_EXCEPTION, u"'Error reading app.js'");
    return HR_S_OK;
  }
  sendSuccess(callbackId, false, u"'" + widen(*text) + u"'");
  return HR_S_OK;
}

HResult executeAppCode(std::u16string_view callbackId, std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_END})) return HR_E_FAIL;
  std::u16string given = jsonUnescape(*list.head);
  // A scrambled text is Base64, so it never holds anything but ASCII; a
  // text that does is refused rather than cut to one byte per character.
  std::string narrow;
  narrow.reserve(given.size());
  bool ascii = true;
  for (char16_t c : given) {
    if (c > 0x7F) {
      ascii = false;
      break;
    }
    narrow.push_back(static_cast<char>(c));
  }
  std::optional<std::string> plain;
  if (ascii) plain = unscramble(narrow);
  std::optional<std::string> text;
  // The analyzer takes optional's operator-> for a reallocation (LLVM bug 45786).
  // NOLINTNEXTLINE(clang-analyzer-cplusplus.InnerPointer)
  if (plain) text = base64Encode(plain->data(), plain->size());
  if (!text) {
    sendError(callbackId, CALLBACK_ERROR, u"1");
    return HR_S_OK;
  }
  // Runs in the page before this call returns, so the application has
  // started before the page's callback sees the answer.
  runScript(widen(buildStartScript(*text)));
  sendSuccess(callbackId, false, u"1");
  return HR_S_OK;
}

}  // namespace tav::appcore
