#pragma once
// VideoTexture: the texture a VideoPlayer writes its pictures into. The player converts each
// frame once, straight to the size the texture holds; the code that draws the texture tells it
// that size with RequestDrawSize, so the picture is never converted at full size and scaled
// again. Without a request the texture has the video's own size. A request for a new size is
// met at once: the player writes the picture on the texture again at that size from the frame
// it keeps, so the frame that asks draws it unscaled (on the software renderer, a scaled copy
// of a 1280x720 picture to 1752x1000 costs the main thread about 15 ms; converting it again
// about 2). That covers the first picture of an episode, converted before anything drew the
// texture, and a change of layout or window size, playing or paused.
//
// It is streamable: where the drawing code lends it a device texture of its size (a window on
// the software renderer), opaque pictures are converted straight into that, in the window's
// pixel layout, and the memory store keeps the last picture written to memory (see Texture).
// A picture written again at a new draw size asks the drawing code for a device texture of that
// size first (Graphics::StreamAhead), so that it too goes there directly: the store of the new
// size is then not made at all until something reads it (at 1750x1002, 7 MB that were zeroed,
// written and uploaded again in the frame of the first picture).
// On an accelerated renderer the lent device texture takes yuv420p pictures as planes at the
// video's own size instead; the device scales them to the draw size.
//
// Main thread only (like the player that owns it).

#include <functional>
#include <memory>

#include "engine/render/Texture.h"

namespace engine {

class VideoTexture : public Texture {
 public:
  // Main thread only. A texture of the video's size, `videoWidth` x `videoHeight` pixels
  // (each side 1..kMaxSize); nullptr and a logged error otherwise.
  static std::shared_ptr<VideoTexture> Create(int videoWidth, int videoHeight);

  // Main thread only. Asks for the pictures at `width` x `height` pixels, the size the texture
  // is drawn at; 0 x 0 (or a side out of 1..kMaxSize) goes back to the video's size. When that
  // changes the size and the player keeps the picture's frame, the picture is written again at
  // the new size before this returns; otherwise the store changes size before the next picture
  // is written.
  void RequestDrawSize(int width, int height) override;
  // Pictures are rewritten every frame: they may go straight to a device texture.
  bool streamable() const override { return true; }

  // The video's picture size in pixels.
  int videoWidth() const { return _videoWidth; }
  int videoHeight() const { return _videoHeight; }
  // The size asked for with RequestDrawSize; 0 x 0 when none.
  int requestedWidth() const { return _requestedWidth; }
  int requestedHeight() const { return _requestedHeight; }

  // For the player: a new source's picture size.
  void SetVideoSize(int width, int height);
  // For the player: resizes the store to the wanted size when it differs (before a picture is
  // written). False, with the store unchanged, when resizing failed (logged).
  bool ApplyWantedSize();
  // For the player: what writes the current picture again at the wanted size (empty: nothing
  // to write it from). Called by RequestDrawSize when the wanted size differs from the store's.
  void SetRewrite(std::function<void(VideoTexture&)> rewrite) { _rewrite = std::move(rewrite); }

 private:
  VideoTexture(int width, int height);
  // The size the store should have: the requested one, else the video's.
  int wantedWidth() const { return _requestedWidth > 0 ? _requestedWidth : _videoWidth; }
  int wantedHeight() const { return _requestedHeight > 0 ? _requestedHeight : _videoHeight; }

  int _videoWidth;
  int _videoHeight;
  int _requestedWidth = 0;
  int _requestedHeight = 0;
  std::function<void(VideoTexture&)> _rewrite;
};

}  // namespace engine
