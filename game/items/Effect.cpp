/*
 * Reverts one change to a character when destroyed: effectType decides whether the old speed is
 * written back, the spawned object removed or the old layer restored. The timers listed for the
 * effect are closed afterwards.
 */
#include "items/Effect.h"

#include "character/Person.h"
#include "items/ItemTime.h"
#include "match/ToolManager.h"

TB_REGISTER_COMPONENT(Effect)

void Effect::OnDestroy() {
  Person* person = _person.get();
  switch (_sec.effectType) {
    case 1:
      if (person) person->_currentSpeed = _oldSpeed;
      break;
    case 2:
      if (ToolManager* tm = ToolManager::Instance()) tm->RemovePrefab(_newObj.get());
      break;
    case 3:
    case 4:
      if (person) person->SetOldLayer();
      break;
    default:
      break;
  }
  // This Person sits on the component's own object and is looked up apart from _person; without
  // one, the timers are still closed.
  Person* carrier = GetComponent<Person>();
  for (int id : _closeTimeIDList) {
    ItemTime::Close(id);
    if (carrier) carrier->RemoveMoveEffectTimerId(id);
  }
  _closeTimeIDList.clear();
}
