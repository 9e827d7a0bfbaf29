// The headless backend: a virtual clock, scripted input and captured output.
// Time moves only when a test advances it, when the layer waits (the wait
// jumps to the next scripted event or the deadline) or per present.
#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "headless.h"

namespace platform::headless {

namespace {

using backend::Event;

// Stands in for a window system so that the game's loops run without a display or real waiting.
// Scripted events sit in two stores, one by virtual time and one by present index, and both feed
// the pending queue that PollEvent empties. Presents, sounds and opened windows are recorded for
// the free functions below, which all work on one shared instance. Nothing here takes a lock.
class Headless final : public backend::Backend {
 public:
  // ---- state (plain fields; the free functions below read them)
  // The virtual clock never wraps; the layer sees it as the 32-bit count a
  // real clock is, which wraps around after 2^31 ms.
  int64_t now = 0;
  int msPerPresent = 0;
  std::multimap<int64_t, Event> timed;       // by virtual time, stable per time
  std::map<int, std::vector<Event>> framed;  // by present index
  std::deque<Event> pending;
  std::function<void(int)> frameHook;
  int presentLimit = 0;
  int framesKept = 8;
  int presentCount = 0;
  std::vector<Frame> frames;
  std::vector<SoundPlay> sounds;
  std::vector<WindowOpen> windows;
  bool mouseHidden = false;
  int waitCount = 0;
  bool failNextWindow = false;

  // Must name every field again with its initial value; a field left out would carry state from
  // one test into the next.
  void ResetState() {
    now = 0;
    msPerPresent = 0;
    timed.clear();
    framed.clear();
    pending.clear();
    frameHook = nullptr;
    presentLimit = 0;
    framesKept = 8;
    presentCount = 0;
    frames.clear();
    sounds.clear();
    windows.clear();
    mouseHidden = false;
    waitCount = 0;
    failNextWindow = false;
  }

  // Timed events whose time has come join the pending queue in time order.
  void MoveDue() {
    // Due events go behind whatever is already pending, so an event pushed directly is seen before
    // a timed one that falls due later.
    while (!timed.empty() && timed.begin()->first <= now) {
      pending.push_back(timed.begin()->second);
      timed.erase(timed.begin());
    }
  }

  void TrimFrames() {
    const size_t keep = static_cast<size_t>(std::max(framesKept, 0));
    if (frames.size() > keep) frames.erase(frames.begin(), frames.end() - static_cast<long>(keep));
  }

  // ---- Backend
  bool OpenWindow(const std::string& title, int width, int height, bool) override {
    if (failNextWindow) {
      failNextWindow = false;
      return false;
    }
    // A refused attempt returns above and is therefore not recorded here.
    windows.push_back(WindowOpen{title, width, height, presentCount});
    mouseHidden = false;  // a new window shows the system pointer again
    return true;
  }

  void HideCursor() override { mouseHidden = true; }

  void Present(const uint32_t* pixels, int width, int height) override {
    // The index counts from 0, while presentCount already includes this present when the hook
    // runs.
    const int index = presentCount++;
    if (framesKept > 0) {
      Frame frame;
      if (frames.size() >= static_cast<size_t>(framesKept)) {
        frame.pixels = std::move(frames.front().pixels);  // reuse the oldest frame's buffer
        frames.erase(frames.begin());
      }
      frame.index = index;
      // Taken before msPerPresent is added, so a frame carries the time at which it was shown.
      frame.time = Wrapped();
      frame.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
      frames.push_back(std::move(frame));
      TrimFrames();
    }
    now += msPerPresent;
    // Events for this frame are queued before the hook runs, so anything the hook pushes comes
    // after them.
    auto it = framed.find(index);
    if (it != framed.end()) {
      for (const Event& e : it->second) pending.push_back(e);
      framed.erase(it);
    }
    if (frameHook) frameHook(index);
    // Comes last, so the final frame is stored and its hook has run: with a limit of 3 the throw
    // comes out of the present with index 2.
    if (presentLimit > 0 && presentCount >= presentLimit) throw ProgramExit{-1};
  }

  bool PollEvent(Event& event) override {
    MoveDue();
    if (pending.empty()) return false;
    event = pending.front();
    pending.pop_front();
    return true;
  }

  // The unsigned difference keeps the deadline right across the wrap: with now at 2147483640 and a
  // deadline 20 ms later, which reads as -2147483636, it is still 20. A deadline already past
  // gives a negative difference, and the max below keeps the clock from running backwards.
  void WaitEvent(int deadlineMs) override {
    ++waitCount;
    // The deadline is on the wrapping clock: the one nearest to now.
    const int64_t deadline =
        now + static_cast<int32_t>(static_cast<uint32_t>(deadlineMs) - static_cast<uint32_t>(Wrapped()));
    MoveDue();
    // An event already waiting ends the wait without any time passing.
    if (!pending.empty()) return;
    if (!timed.empty() && timed.begin()->first <= deadline) {
      now = std::max(now, timed.begin()->first);
      MoveDue();
      return;
    }
    now = std::max(now, deadline);
  }

  int Wrapped() const { return static_cast<int>(static_cast<uint32_t>(now)); }
  int Millis() override { return Wrapped(); }
  void StartAudio() override {}
  void SoundStarted(const std::string& source) override {
    sounds.push_back(SoundPlay{source, Wrapped(), presentCount});
  }
  void Shutdown() override {}
  // Throwing unwinds to the caller, so a test can catch the program's end and read the code.
  [[noreturn]] void Exit(int code) override { throw ProgramExit{code}; }
};

Headless& H() {
  static Headless instance;
  return instance;
}

}  // namespace

backend::Backend& Instance() { return H(); }

void Install() {
  backend::SetBackend(&H());
  // Installing also wipes the script and the records, so set up events and hooks after this call.
  H().ResetState();
}
void Reset() { H().ResetState(); }

int Now() { return H().Wrapped(); }
void SetNow(int ms) { H().now = ms; }
void Advance(int ms) { H().now += ms; }
void SetMsPerPresent(int ms) { H().msPerPresent = ms; }

// The time is absolute, not relative to now; one already past is delivered at the next poll or
// wait.
void At(int ms, backend::Event event) { H().timed.emplace(ms, event); }
// Delivered once the present with this index is done; an index already passed never matches.
void AtFrame(int frame, backend::Event event) { H().framed[frame].push_back(event); }
void Push(backend::Event event) { H().pending.push_back(event); }

backend::Event KeyDownEv(int key) { return {Event::KeyDown, key, 0}; }
backend::Event KeyUpEv(int key) { return {Event::KeyUp, key, 0}; }
backend::Event MoveEv(int x, int y) { return {Event::MouseMove, x, y}; }
backend::Event ButtonDownEv(int button) { return {Event::ButtonDown, button, 0}; }
backend::Event ButtonUpEv(int button) { return {Event::ButtonUp, button, 0}; }
backend::Event WheelEv(int notches) { return {Event::Wheel, notches, 0}; }
backend::Event CloseEv() { return {Event::Close, 0, 0}; }
backend::Event FocusLostEv() { return {Event::FocusLost, 0, 0}; }
backend::Event FocusGainedEv() { return {Event::FocusGained, 0, 0}; }

void PressKey(int key) {
  Push(KeyDownEv(key));
  Push(KeyUpEv(key));
}
void MoveMouse(int x, int y) { Push(MoveEv(x, y)); }
void Click(int x, int y) {
  // The move goes first so that the button events find the pointer at the new place.
  Push(MoveEv(x, y));
  Push(ButtonDownEv(1));
  Push(ButtonUpEv(1));
}

void SetFrameHook(std::function<void(int frame)> hook) { H().frameHook = std::move(hook); }
void SetPresentLimit(int presents) { H().presentLimit = presents; }

void SetFramesKept(int count) {
  H().framesKept = count;
  H().TrimFrames();
}
int PresentCount() { return H().presentCount; }
const std::vector<Frame>& Frames() { return H().frames; }
// The reference points into the kept frames, so copy the frame if it is needed beyond the next
// present.
const Frame& LastFrame() {
  static const Frame empty;
  return H().frames.empty() ? empty : H().frames.back();
}

const std::vector<SoundPlay>& Sounds() { return H().sounds; }
int CountSounds(const std::string& sourceSuffix) {
  int n = 0;
  for (const SoundPlay& s : H().sounds) {
    // The length test must come first, as the subtraction would wrap around for a source shorter
    // than the suffix. An empty suffix counts every sound.
    if (s.source.size() >= sourceSuffix.size() &&
        s.source.compare(s.source.size() - sourceSuffix.size(), sourceSuffix.size(), sourceSuffix) == 0)
      ++n;
  }
  return n;
}

const std::vector<WindowOpen>& Windows() { return H().windows; }
bool MouseHidden() { return H().mouseHidden; }
int WaitCount() { return H().waitCount; }
void FailNextWindow() { H().failNextWindow = true; }

}  // namespace platform::headless
