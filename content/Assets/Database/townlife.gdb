// What the town's people say (NPC chats) and what they carry on their models
// (attachments). The personalities that pick the chats, the activities and
// the crimes come with the expansion (townlife-exp.gdb).
//
// A chat is eligible for heroes from "MinLevel" to "MaxLevel" and reputation
// levels from "MinReputationLevel" to "MaxReputationLevel" (both included);
// an absent maximum is 0. Its weight is "ChanceEachChat" times its lines.

ChatGreetingCheerful {
    Type NpcChat
    DialogType Normal
    MinLevel 0
    MaxLevel 100
    MinReputationLevel -100
    MaxReputationLevel 100
    ChanceEachChat 0.3
    ChatText "$$ChatGreetingCheerful1$$"
    ChatText "$$ChatGreetingCheerful2$$"
    ChatText "$$ChatGreetingCheerful3$$"
}

ChatGreetingSurly {
    Type NpcChat
    DialogType Normal
    MinLevel 0
    MaxLevel 100
    MinReputationLevel -100
    MaxReputationLevel 3
    ChanceEachChat 0.3
    ChatText "$$ChatGreetingSurly1$$"
    ChatText "$$ChatGreetingSurly2$$"
}

ChatBlessing {
    Type NpcChat
    DialogType Normal
    MinLevel 0
    MaxLevel 100
    MinReputationLevel 2
    MaxReputationLevel 100
    ChanceEachChat 0.3
    ChatText "$$ChatBlessing1$$"
    ChatText "$$ChatBlessing2$$"
}

ChatHaggle {
    Type NpcChat
    DialogType Trade
    MinLevel 0
    MaxLevel 100
    MinReputationLevel -100
    MaxReputationLevel 100
    ChanceEachChat 0.5
    ChatText "$$ChatHaggle1$$"
    ChatText "$$ChatHaggle2$$"
}

// Said now and then without being asked, while the hero is near.
ChatRumourBarrows {
    Type NpcChat
    DialogType Rumor
    Dynamic 1
    DynamicChance 0.05
    DynamicTimeLimit 120
    MinLevel 3
    MaxLevel 100
    MinReputationLevel 0
    MaxReputationLevel 100
    ChanceEachChat 0.3
    ChatText "$$ChatRumourBarrows1$$"
    ChatText "$$ChatRumourBarrows2$$"
}

AttachHoodWoven {
    Type Attachment
    ModelName "Models/Attachments/hoodWoven.mdl"
    SkinName "hoodWoven.skn"
    TagName tag_head
    ItemName ChestCloth1
    Scale 1.0
}

AttachCapFelt {
    Type Attachment
    ModelName "Models/Attachments/capFelt.mdl"
    TagName tag_head
    Scale 1.0
}

AttachLanternHand {
    Type Attachment
    ModelName "Models/Attachments/lantern.mdl"
    TagName tag_hand_left
    Scale 0.8
}

// One of the two hats, drawn for each townsperson.
AttachTownsfolkHat {
    Type Attachment
    RandomAttachment AttachHoodWoven
    RandomAttachment AttachCapFelt
    Scale 1.0
}
