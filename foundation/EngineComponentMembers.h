#pragma once
// The member lists of the engine's own components (UI graphics, buttons, the slider, rectangle
// transforms, canvases, the video player). The engine cannot include
// foundation/ComponentMembers.h, so their lists are built here from each type's public API:
// every state a scene sets through a getter and setter pair is a property of the type that
// declares the pair, so GetCopyOf and AddComponent copy it through the setter (which keeps the
// component's redraw and layout marks right); public fields (a button's onClick, a slider's
// onValueChanged, the video player's settings) are fields. Hierarchy (parent, children, the
// carrying object) is no member of anything.
// Main thread only.

namespace component_members_detail {

// Registers the lists once; ComponentMembers::Find calls it before its first look-up.
void RegisterEngineComponentLists();

}  // namespace component_members_detail
