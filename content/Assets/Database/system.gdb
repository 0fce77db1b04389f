// Singleton entries: the game rules and the settings of single systems.

// The game rules (GameSystem) have a file of their own: gamesystem.gdb.

// Filled as the systems that read them arrive.
SpawnSystem {
}

LightingSystem {
}

// The interface's layout constants, in the 640 x 480 interface space.
UISystem {
    CenterTextPosition "320 140"
    RelationChangeTextPosition "320 170"
    EventsTextPosition "12 300"
    FullUseSlotsOffset "0 -40"
    HelpTopicBasePosition "600 300"
    HelpTopicButtonOffset 36
    HelpTopicButtonSize 32
    MiniMapMaskPosition "508 4"
    MiniMapMaskSize "128 128"
    MinRelationForColoring -100
    MaxRelationForColoring 100
    WorldMapKeyPosition "16 360"
    WorldMapKeyLineSpace 14
    WorldMapKeyMarkerSize 10
    WorldMapKeyTextOffset 14
    WorldMapKeyFontName valeSans12
    ScrollbarUp Textures/Interface/scrollUp.tga
    ScrollbarDown Textures/Interface/scrollDown.tga
    ScrollbarLeft Textures/Interface/scrollLeft.tga
    ScrollbarRight Textures/Interface/scrollRight.tga
    ScrollbarBar Textures/Interface/scrollBar.tga
    ScrollbarBackground Textures/Interface/scrollBackground.tga
    ScrollbarBarHoriz Textures/Interface/scrollBarHoriz.tga
    ScrollbarBackgroundHoriz Textures/Interface/scrollBackgroundHoriz.tga
    DefaultHoverColor Yellow
    DefaultSelectedColor Orange
    MinBusyFrames 3
    GameMenu Hud
    GameMenu HelpTop
    GameMenu HelpBottom
    MouseFirstRepeatTime 0.4
    MouseOtherRepeatTime 0.08
    RelationsCenter "320 240"
    RelationsRadius 160
    SideStackStart "630 400"
    SideStackSpace "6 4"
    SpaceBetweenTextLines 2
    RelationPicturePos "20 20"
    RelationNamePos "20 90"
    ShowItemRarityOutlines 1
    StartGameCommand "showMenu Hud"
    EventTextOnTopOfUI 0
    LoadingScreenScale 1
}

HelpTopics {
}

CombatSystem {
}

FactionSystem {
}

Weather {
}

DialogSoundSystem {
}
