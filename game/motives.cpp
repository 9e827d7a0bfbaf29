#include "game/motives.h"

TMotivesRef Motive;
std::shared_ptr<platform::TList<TMotives>> MotiveList;
uint16_t MotiveCount = 0;

TMotives::TMotives() = default;
TMotives::~TMotives() = default;
TMotivesRef TMotives::AddMotiv(uint16_t n, const std::string& filename) {
  (void)n, (void)filename;
  return nullptr;
}
platform::TImage TMotives::getImage() { return Motive ? Motive->Motiv : nullptr; }
uint16_t TMotives::getID() { return Motive ? Motive->ID : 0; }

bool IsPictureFile(const std::string& name) {
  (void)name;
  return false;
}
void WalkPictureFolder(const std::function<void(const std::string&)>& work) { (void)work; }
void BuildCatalogue() {}
platform::TImage MakeMirror(const platform::TImage& image) { return image; }
