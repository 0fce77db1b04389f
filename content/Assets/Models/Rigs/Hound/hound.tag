// Attachment points of the hound rig.
tag_mouth head 9 0 -1 1 0 0 0
tag_chest body 10 0 0 1 0 0 0
tag_tail tail -10 0 0 1 0 0 0
