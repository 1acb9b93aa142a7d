// Pictures by name from the search folders: PNG through libpng, 24- and 8-bit BMP through our
// own reader, which checks every header field against the file before reading.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gfx/sprite.h"
#include "platform/platform.h"
#include "platform/search_folder.h"

namespace kb {

// Largest picture either decoder accepts, in each direction.
constexpr int kMaxImageSide = 16384;

// Where LoadImageByName looks for a name, for messages: "notes.png / notes.bmp in
// /a/img/, /b/img/" (each folder once, in search order).
std::string ImageSearchDescription(const SearchPaths& paths, std::string_view name);

// Looks in each search folder's "img/" for the name (a plain file of exactly that name stops
// the search), then name + ".png", then name + ".bmp"; folders before extensions. 0 when an
// image file was found, even if reading it failed (the sprite then has no pixels and 0 x 0);
// -1 when none exists. BMP pixels that are not 0 become opaque, pure black stays clear.
// foundPath, when given, receives the image file found (also one that could not be read).
int LoadImageByName(const SearchPaths& paths, Platform& platform, std::string_view name,
                    Sprite& sprite, int& width, int& height, std::string* foundPath = nullptr);

// 0 on success, -1 on any failure (no message). Grey, grey + alpha, palette and 16-bit images
// are converted to 8-bit RGB or RGBA first.
int DecodePng(const std::string& path, std::shared_ptr<uint32_t[]>& pixels, int& width,
              int& height);

// 0 on success; -1 with "cannot open" when the file can't be opened; -2 with the 24-or-8-bit
// message for anything else that is not a readable uncompressed bottom-up 24- or 8-bit BMP
// whose rows, palette and indices lie inside the file. Pixels come out with alpha 0.
int LoadBmp(Platform& platform, const std::string& path, std::shared_ptr<uint32_t[]>& pixels,
            BitmapInfo& header, int& width, int& height);

}  // namespace kb
