// The picture catalogue, the picture-file rule with the folder walk, and the
// reflection maker.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/platform.h"

struct TMotives;
using TMotivesRef = std::shared_ptr<TMotives>;

struct TMotives {
  std::shared_ptr<void> link;  // list link; set to none, never read
  uint16_t ID = 0;
  std::string Filename;
  platform::TImage Motiv;
  platform::TImage Mirror;
  float Motivwidth = 0;
  float Motivheight = 0;
  float widthfaktor = 0;
  float heightfaktor = 0;

  TMotives();   // New
  ~TMotives();  // Delete
  static TMotivesRef AddMotiv(uint16_t n, const std::string& filename);
  platform::TImage getImage();
  uint16_t getID();
};

// The current record (the one AddMotiv fills); the last one after the pass.
extern TMotivesRef Motive;
// The catalogue in ID order; made by the catalogue pass.
extern std::shared_ptr<platform::TList<TMotives>> MotiveList;
// Number of records.
extern uint16_t MotiveCount;

// Last four characters, ASCII-lowered, are ".png", ".jpg" or "jpeg".
bool IsPictureFile(const std::string& name);
// Lists "Motives/", changes into it, calls work(name) for every accepted
// name in listing order, and changes back to the directory it started in.
// Does no work when "Motives/" cannot be entered.
void WalkPictureFolder(const std::function<void(const std::string&)>& work);
void BuildCatalogue();
platform::TImage MakeMirror(const platform::TImage& image);
