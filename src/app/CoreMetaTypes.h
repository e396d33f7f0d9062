#pragma once

#include "activity/Activity.h"
#include "capture/ScreenRecordingTarget.h"
#include "model/ActionIntent.h"
#include "model/ActionResult.h"
#include "model/IntegrationSpec.h"
#include "model/Message.h"
#include "model/RecordingState.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QUuid>

// The outcomes of run action intents, keyed by the intent's clientID.
using ActionResultMap = QHash<QUuid, ActionResult>;
// The user's integrations, keyed by integration key.
using IntegrationSpecMap = TextMap<IntegrationSpec>;

// The records that the core hands to the views through QVariant and its properties.
Q_DECLARE_METATYPE(Message)
Q_DECLARE_METATYPE(ActionIntent)
Q_DECLARE_METATYPE(ActionResult)
Q_DECLARE_METATYPE(Activity)
Q_DECLARE_METATYPE(IntegrationSpec)
Q_DECLARE_METATYPE(ScreenRecordingTarget)
Q_DECLARE_METATYPE(RecordingState)
Q_DECLARE_METATYPE(ActionResultMap)
Q_DECLARE_METATYPE(IntegrationSpecMap)
