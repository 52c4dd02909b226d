/*
 * Builds a list of copyable members for each of ten engine component types and hands the lists to
 * ComponentMembers. A list can point to its base type's list, so Image, RawImage and Text build on
 * the Graphic entries, and Button and Slider on the Selectable ones. RegisterAll therefore creates
 * a base before the lists that take its address, then registers them all in one loop.
 * RegisterEngineComponentLists is the way in and lets that work complete a single time. The lists
 * are static objects, so the pointers between them stay valid until the program exits.
 */
#include "foundation/EngineComponentMembers.h"

#include <mutex>

#include "engine/media/VideoPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "foundation/ComponentMembers.h"

namespace component_members_detail {

namespace {

using M = ComponentMembers;

// Each T has its own static list, built from the arguments of the first call. A second call with
// the same T would return that first list and drop the new members unread, so a type's entries
// must all be given in one call. Callers may keep the returned reference or its address, as the
// list is not rebuilt or moved.
template <class T>
const M& List(const M* base, std::vector<M::Member> members) {
  // The type_info and the find-or-add helper carry T into an object whose own type is the same for
  // every component.
  static const M list(typeid(T), base, M::MakeFindOrAdd<T>(), std::move(members));
  return list;
}

void RegisterAll() {
  using namespace engine;
  // A null base marks the top of a chain. A list holds just the members added at its own level.
  const M& graphic = List<Graphic>(nullptr, {
      M::MakeProperty<Graphic>("color", &Graphic::color, &Graphic::SetColor),
      M::MakeProperty<Graphic>("raycastTarget", &Graphic::raycastTarget, &Graphic::SetRaycastTarget),
  });
  // The colour and the raycast flag are not repeated here, because they are reached through the
  // Graphic list given as base.
  const M& image = List<Image>(&graphic, {
      M::MakeProperty<Image>("sprite", &Image::sprite, &Image::SetSprite),
      M::MakeProperty<Image>("preserveAspect", &Image::preserveAspect, &Image::SetPreserveAspect),
  });
  const M& rawImage = List<RawImage>(&graphic, {
      M::MakeProperty<RawImage>("texture", &RawImage::texture, &RawImage::SetTexture),
      M::MakeProperty<RawImage>("uvRect", &RawImage::uvRect, &RawImage::SetUvRect),
  });
  // Eight entries of its own plus the two from Graphic make ten members for a Text. A new Text
  // setting needs a line here to be part of the list.
  const M& text = List<Text>(&graphic, {
      M::MakeProperty<Text>("text", &Text::text, &Text::SetText),
      M::MakeProperty<Text>("font", &Text::font, &Text::SetFont),
      M::MakeProperty<Text>("fontSize", &Text::fontSize, &Text::SetFontSize),
      M::MakeProperty<Text>("fontStyle", &Text::fontStyle, &Text::SetFontStyle),
      M::MakeProperty<Text>("alignment", &Text::alignment, &Text::SetAlignment),
      M::MakeProperty<Text>("horizontalOverflow", &Text::horizontalOverflow, &Text::SetHorizontalOverflow),
      M::MakeProperty<Text>("verticalOverflow", &Text::verticalOverflow, &Text::SetVerticalOverflow),
      M::MakeProperty<Text>("lineSpacing", &Text::lineSpacing, &Text::SetLineSpacing),
  });
  const M& selectable = List<Selectable>(nullptr, {
      M::MakeProperty<Selectable>("interactable", &Selectable::interactable, &Selectable::SetInteractable),
      M::MakeProperty<Selectable>("targetGraphic", &Selectable::targetGraphic, &Selectable::SetTargetGraphic),
      M::MakeProperty<Selectable>("colors", &Selectable::colors, &Selectable::SetColors),
  });
  // A public field needs just its member pointer, with no getter or setter. The interactable flag,
  // target graphic and colours come from the Selectable list.
  const M& button = List<Button>(&selectable, {M::MakeField("onClick", &Button::onClick)});
  // The range before the value, so that the value is clamped to the copied range.
  const M& slider = List<Slider>(&selectable, {
      M::MakeField("onValueChanged", &Slider::onValueChanged),
      M::MakeProperty<Slider>("minValue", &Slider::minValue, &Slider::SetMinValue),
      M::MakeProperty<Slider>("maxValue", &Slider::maxValue, &Slider::SetMaxValue),
      M::MakeProperty<Slider>("wholeNumbers", &Slider::wholeNumbers, &Slider::SetWholeNumbers),
      M::MakeProperty<Slider>("direction", &Slider::direction, &Slider::SetDirection),
      M::MakeProperty<Slider>("fillRect", &Slider::fillRect, &Slider::SetFillRect),
      M::MakeProperty<Slider>("handleRect", &Slider::handleRect, &Slider::SetHandleRect),
      M::MakeProperty<Slider>("value", &Slider::value, &Slider::SetValue),
  });
  // The layout of the rectangle only: its place in the hierarchy stays the destination's own.
  const M& rectTransform = List<RectTransform>(nullptr, {
      M::MakeProperty<RectTransform>("anchorMin", &RectTransform::anchorMin, &RectTransform::SetAnchorMin),
      M::MakeProperty<RectTransform>("anchorMax", &RectTransform::anchorMax, &RectTransform::SetAnchorMax),
      M::MakeProperty<RectTransform>("anchoredPosition", &RectTransform::anchoredPosition,
                                     &RectTransform::SetAnchoredPosition),
      M::MakeProperty<RectTransform>("sizeDelta", &RectTransform::sizeDelta, &RectTransform::SetSizeDelta),
      M::MakeProperty<RectTransform>("pivot", &RectTransform::pivot, &RectTransform::SetPivot),
  });
  // The scale factor that Extensions::ToScreenSpace reads from a canvas is not among these
  // entries, so it is not copied as a member in its own right.
  const M& canvas = List<Canvas>(nullptr, {
      M::MakeProperty<Canvas>("renderMode", &Canvas::renderMode, &Canvas::SetRenderMode),
      M::MakeProperty<Canvas>("sortingOrder", &Canvas::sortingOrder, &Canvas::SetSortingOrder),
      M::MakeProperty<Canvas>("referenceResolution", &Canvas::referenceResolution,
                              &Canvas::SetReferenceResolution),
  });
  // What a scene sets on a player; what it is playing now (time, frame, state) is no member.
  const M& videoPlayer = List<VideoPlayer>(nullptr, {
      M::MakeField("playOnAwake", &VideoPlayer::playOnAwake),
      M::MakeField("waitForFirstFrame", &VideoPlayer::waitForFirstFrame),
      M::MakeField("sendFrameReadyEvents", &VideoPlayer::sendFrameReadyEvents),
      M::MakeField("audioOutputMode", &VideoPlayer::audioOutputMode),
      M::MakeField("renderMode", &VideoPlayer::renderMode),
      M::MakeField("targetTexture", &VideoPlayer::targetTexture),
      M::MakeField("targetMaterialRenderer", &VideoPlayer::targetMaterialRenderer),
      M::MakeField("targetMaterialProperty", &VideoPlayer::targetMaterialProperty),
      M::MakeProperty<VideoPlayer>("source", &VideoPlayer::source, &VideoPlayer::SetSource),
      M::MakeProperty<VideoPlayer>("clip", &VideoPlayer::clip, &VideoPlayer::SetClip),
      M::MakeProperty<VideoPlayer>("url", &VideoPlayer::url, &VideoPlayer::SetUrl),
      M::MakeProperty<VideoPlayer>("isLooping", &VideoPlayer::isLooping, &VideoPlayer::SetLooping),
  });
  // A list built above but left out of this loop would still serve as a base, yet would not be
  // registered under its own type. Bases stand before the lists that extend them.
  for (const M* list : {&graphic, &image, &rawImage, &text, &selectable, &button, &slider, &rectTransform, &canvas,
                        &videoPlayer}) {
    M::RegisterList(*list);
  }
}

}  // namespace

// If RegisterAll throws, the flag stays unset and the next call runs it again, reusing the static
// lists already built. RegisterAll must not lead back into this function, since call_once on a
// flag that the same thread is already running would deadlock.
void RegisterEngineComponentLists() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace component_members_detail
