#pragma once
// The model viewer and the portrait maker: scenes of the skins' lobby models in front of a
// plain background, drawn by the window's own renderer, instead of the game.
#include <string>
#include <vector>

#include "window/Window.h"

namespace tb::app {

/// What the viewer and the portraits need of one skin (the game's skin table row).
struct GallerySkin {
  std::string model;                  ///< the lobby model's template ("DynamicLoad/People_2.0/UI/ui_r_cat_01")
  std::string head, head2, headpic;   ///< picture resource paths ("DynamicLoad/Head_2.0/head_cat_01")
  std::string color;                  ///< the colour tag ("white", "yellow", ...)
};
/// Roles in table order, each with its skins.
using GallerySkins = std::vector<std::vector<GallerySkin>>;

struct GalleryOptions {
  bool show = false;          ///< --gallery: the viewer
  std::string clip = "Run";   ///< the clip the bodies play (an animator state's clip, or "Win")
  bool items = false;         ///< --gallery-items: the looks of the items, coins, boxes, bombs and effects
  float zoom = 1;             ///< --gallery-zoom: how much closer than the match's camera they are seen
  std::string effect;         ///< --gallery-effect: "see-through", "glow" or "" (none)
  std::string portraitsDir;   ///< --render-portraits: write the head pictures below this folder
};

/// Runs the viewer in a window until `keepRunning` says no or the window is closed: every
/// role's first skin in a row, Left and Right page to the skins of one role (and back to the
/// row), Up and Down change the clip; or (`items`) every look of the item, coin, box, bomb and
/// effect templates in a grid on a patch of ground, seen as the match's camera sees the arena.
/// Exit code: 0, or 1 without a display.
int RunGallery(engine::World& world, const GalleryOptions& gallery, const GallerySkins& skins,
               const std::function<bool()>& keepRunning, WindowOptions window);

/// Renders every skin's head pictures (`head`, `head2`, `headpic` of the skin table) from its
/// model and writes them as PNG below `gallery.portraitsDir` under their resource paths.
/// Exit code: 0, or 1 without a display or when a file cannot be written.
int RenderPortraits(engine::World& world, const GalleryOptions& gallery, const GallerySkins& skins);

}  // namespace tb::app
