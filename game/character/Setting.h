#pragma once
// Movement tuning shared by every character: a plain singleton made on first use.

class Setting {
 public:
  /// The one instance; the first call logs the device type.
  static Setting& GetInstance();

  /// Initial and reset cap of one physics step's displacement, world units.
  static constexpr float MAX_SPEED = 3.62234f;
  /// Seconds: longest gap between two sent control records while a direction is held, the
  /// delay of the stop record, and the replay pacing of received records.
  static constexpr float CONTROLTIME = 0.15f;
  /// Turning rate factor (turn fraction per second of the physics clock).
  static constexpr float TURNSPEED = 10;

  /// World units of displacement per physics step for a unit direction at speed factor 1.
  float FORCE() const { return _force; }
  void FORCE(float force) { _force = force; }

  float _force = 0.1f;

 private:
  Setting();
};
